# The program's icon as PNG files, made at build time from
# packaging/pjconfig.svg with rsvg-convert (Debian's librsvg2-bin): the
# windows carry them (app/), the Debian package installs them beside the SVG
# (packaging/), the Windows build packs them into its ICO (PjWindows.cmake).
# PJ_ICON_PNG_<size> names the file of each size; the target pj_icons makes
# them all.
find_program(PJ_RSVG_CONVERT rsvg-convert REQUIRED)
set(PJ_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/pjconfig.svg)
set(PJ_ICON_SIZES 16 24 32 48 64 128 256)
set(pj_icon_all)
foreach(size IN LISTS PJ_ICON_SIZES)
  set(png ${PROJECT_BINARY_DIR}/icons/pjconfig-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons
    COMMAND ${PJ_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PJ_ICON_SVG}
    DEPENDS ${PJ_ICON_SVG}
    COMMENT "Making the ${size} px icon from pjconfig.svg"
    VERBATIM)
  set(PJ_ICON_PNG_${size} ${png})
  list(APPEND pj_icon_all ${png})
endforeach()
add_custom_target(pj_icons DEPENDS ${pj_icon_all})
