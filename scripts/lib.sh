# shellcheck shell=bash
# Sourced by the other scripts, not run on its own.

# True under CI: the variable CI set to anything but "" or "false".
pj_is_ci() {
  [ -n "${CI:-}" ] && [ "$CI" != false ]
}

# pj_build_dir [--sanitize] : prints the build folder for these options:
# build/ or build-asan/; under CI build-ci/ or build-ci-asan/, which are built
# with warnings as errors. A folder's flags thus never change between runs,
# and a CI run on a work tree does not rebuild the developer's folders.
pj_build_dir() {
  local dir=build
  pj_is_ci && dir=build-ci
  case "${1:-}" in
    "") ;;
    --sanitize) dir+=-asan ;;
    *)
      echo "$(basename "$0"): unknown option $1 (only --sanitize)" >&2
      return 2
      ;;
  esac
  if [ $# -gt 1 ]; then
    echo "$(basename "$0"): too many arguments" >&2
    return 2
  fi
  echo "$dir"
}
