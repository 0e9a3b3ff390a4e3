# The hardening Debian gives its own packages (dpkg-buildflags): gcc already builds
# position-independent executables with read-only relocations; this adds checked string and
# memory functions, stack protection and immediate binding. Left out of the sanitizer and
# fuzzer builds, which bring their own checks.
if(NOT TARVELIO_SANITIZE AND NOT TARVELIO_FUZZ)
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
