# cpack-project.cmake - read by CPack once per generator (through the
# CPACK_PROJECT_CONFIG_FILE that cmake/packaging.cmake writes, which sets
# ENGINE_BINARY_FILE, ENGINE_BUILD_DIR, ENGINE_PACKAGE and CMAKE_OBJDUMP).

# Which components each package holds: the Debian layout (/usr/games, the
# manual page, copyright and changelog in the doc folder) or the archive's
# one folder.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${ENGINE_BUILD_DIR};${ENGINE_PACKAGE};program;/"
      "${ENGINE_BUILD_DIR};${ENGINE_PACKAGE};debian;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

  # The program needs the C library only (the C++ runtime is linked in); the
  # lowest version that has every GLIBC_ symbol version it asks for.
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -T "${ENGINE_BINARY_FILE}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack: objdump -T ${ENGINE_BINARY_FILE} failed")
  endif()
  string(REGEX MATCHALL "GLIBC_[0-9]+(\\.[0-9]+)*" versions "${symbols}")
  set(needed 2.0)
  foreach(version ${versions})
    string(REPLACE "GLIBC_" "" version "${version}")
    if(version VERSION_GREATER needed)
      set(needed ${version})
    endif()
  endforeach()
  # A shared library beyond the C library's own would need a dependency of
  # its own: that is a build that must not be packaged like this.
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${ENGINE_BINARY_FILE}" OUTPUT_VARIABLE headers)
  string(REGEX MATCHALL "NEEDED +[^ \n]+" libraries "${headers}")
  foreach(library ${libraries})
    if(NOT library MATCHES "NEEDED +(libc|libm|ld-linux[-a-z0-9_]*)\\.so")
      message(FATAL_ERROR "cpack: the engine needs ${library}, which the package does not depend on")
    endif()
  endforeach()
  # The review tool (marolith-qv-review) is a node program.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${needed}), nodejs (>= 18)")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${ENGINE_BUILD_DIR};${ENGINE_PACKAGE};archive;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()
