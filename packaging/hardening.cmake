# The hardening flags that Debian builds its packages with, as dpkg-buildflags
# gives them with every hardening feature on: fortified libc calls
# (_FORTIFY_SOURCE), stack protector, format checks, RELRO and BIND_NOW; PIE
# is the compiler's default on Debian. Applied to every target, so that the
# core and the backends linked into the programs are hardened as well.
# Off under the sanitizers and the fuzzer (they bring their own checks, and
# fortified calls hide accesses from them) and in builds without
# optimization (_FORTIFY_SOURCE needs it).
find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
set(zazodur_hardening_default OFF)
if(DPKG_BUILDFLAGS_EXECUTABLE AND NOT ZAZODUR_SANITIZE AND NOT ZAZODUR_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(zazodur_hardening_default ON)
endif()
option(ZAZODUR_HARDENING "Compile and link with the flags of dpkg-buildflags (hardening=+all)"
       ${zazodur_hardening_default})

function(zazodur_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  # The build type chooses optimization and debug information; the source
  # paths stay absolute, as tests find their data files from __FILE__.
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O[0-9s]?|g|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# Never together with the sanitizers or the fuzzer, even when the option
# was cached on in this build folder before.
if(ZAZODUR_HARDENING AND NOT ZAZODUR_SANITIZE AND NOT ZAZODUR_FUZZ)
  if(NOT DPKG_BUILDFLAGS_EXECUTABLE)
    message(FATAL_ERROR "ZAZODUR_HARDENING needs dpkg-buildflags (Debian: apt-get install dpkg-dev)")
  endif()
  zazodur_buildflags(CPPFLAGS hardening_cppflags)
  zazodur_buildflags(CXXFLAGS hardening_cxxflags)
  zazodur_buildflags(LDFLAGS hardening_ldflags)
  add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
  add_link_options(${hardening_ldflags})
  message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
endif()
