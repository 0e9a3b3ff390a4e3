# shellcheck shell=bash
# Sourced by scripts/build.sh and scripts/windows.sh: in CI (CI set) compiler warnings are
# errors, elsewhere they are only shown.
werror_option() {
  if [[ -n "${CI:-}" ]]; then
    echo -DTARVELIO_WERROR=ON
  else
    echo -DTARVELIO_WERROR=OFF
  fi
}
