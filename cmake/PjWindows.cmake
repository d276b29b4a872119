# Windows only: the program's icon and version information for each
# executable, as Explorer shows them. The icon is packed from the PNG files
# of PjIcons.cmake (icotool, Debian's icoutils).
if(NOT WIN32)
  function(pj_windows_resources)
  endfunction()
  return()
endif()

enable_language(RC)
find_program(PJ_ICOTOOL icotool REQUIRED)
set(pj_icon_pngs)
foreach(size IN LISTS PJ_ICON_SIZES)
  list(APPEND pj_icon_pngs ${PJ_ICON_PNG_${size}})
endforeach()
set(PJ_WINDOWS_ICON ${PROJECT_BINARY_DIR}/icons/pjconfig.ico)
add_custom_command(OUTPUT ${PJ_WINDOWS_ICON}
  COMMAND ${PJ_ICOTOOL} -c -o ${PJ_WINDOWS_ICON} ${pj_icon_pngs}
  DEPENDS ${pj_icon_pngs}
  COMMENT "Making the Windows icon from pjconfig.svg"
  VERBATIM)
add_custom_target(pj_windows_icon DEPENDS ${PJ_WINDOWS_ICON})

# pj_windows_resources(TARGET DESCRIPTION): icon, VERSIONINFO and the
# application manifest for TARGET.
# The four-part version is the one the window title shows.
function(pj_windows_resources target description)
  set(PJ_RC_NAME ${target})
  set(PJ_RC_FILE ${target}.exe)
  set(PJ_RC_DESCRIPTION ${description})
  set(PJ_RC_ICON ${PJ_WINDOWS_ICON})
  string(REPLACE "." "," PJ_RC_VERSION_COMMAS ${PROJECT_VERSION})
  set(PJ_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/app.manifest.in ${PJ_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${PJ_WINDOWS_ICON};${PJ_RC_MANIFEST}")
  add_dependencies(${target} pj_windows_icon)
endfunction()
