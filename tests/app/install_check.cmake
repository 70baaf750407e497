# Installs the build into a fresh prefix and checks that the menu entry
# starts the installed program: cmake -DBUILD_DIR=... -DWORK_DIR=... -P install_check.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix with blank")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry "${prefix}/share/applications/pagewick.desktop")
file(READ "${entry}" text)
set(expected "[Desktop Entry]
Type=Application
Name=Pagewick小说下载工具
Comment=Download a serialized web novel into one text file
TryExec=${prefix}/bin/pagewick
Exec=\"${prefix}/bin/pagewick\"
Icon=pagewick
Terminal=false
Categories=Network;FileTransfer;
Keywords=novel;web novel;download;chapter;小说;下载;
")
if(NOT text STREQUAL expected)
  message(FATAL_ERROR "desktop entry:\n${text}\nexpected:\n${expected}")
endif()

# Each entry names one main category, so menus list it once; the
# validator's hints count as failures too.
find_program(validate desktop-file-validate)
if(validate)
  foreach(name pagewick pagewick-shelf)
    execute_process(COMMAND "${validate}" "${prefix}/share/applications/${name}.desktop"
                    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT result EQUAL 0 OR NOT said STREQUAL "")
      message(FATAL_ERROR "desktop-file-validate ${name}.desktop: ${said}")
    endif()
  endforeach()
endif()

if(NOT EXISTS "${prefix}/bin/pagewick" OR IS_DIRECTORY "${prefix}/bin/pagewick")
  message(FATAL_ERROR "no program at ${prefix}/bin/pagewick")
endif()
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${prefix}/bin/pagewick"
     UNRESOLVED_DEPENDENCIES_VAR missing)
if(missing)
  message(FATAL_ERROR "the installed program cannot load: ${missing}")
endif()
foreach(size 16 24 32 48 64 128 256)
  if(NOT EXISTS "${prefix}/share/icons/hicolor/${size}x${size}/apps/pagewick.png")
    message(FATAL_ERROR "no ${size}x${size} icon named pagewick")
  endif()
endforeach()

# What Debian asks of every package: a man page for each program, the
# copyright and the changelog.
foreach(file share/man/man1/pagewick.1.gz share/man/man1/pagewick-cli.1.gz
             share/doc/pagewick/copyright share/doc/pagewick/changelog.gz)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "no ${file}")
  endif()
endforeach()

# The companion loads the D-Bus part of update --notify from its package
# folder below the library folder, and that module must load there.
file(GLOB_RECURSE notice "${prefix}/lib*/pagewick/pagewick-cli-notice.so")
if(NOT notice)
  message(FATAL_ERROR "no pagewick-cli-notice.so in a pagewick folder below ${prefix}/lib")
endif()
file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${notice} UNRESOLVED_DEPENDENCIES_VAR missing)
if(missing)
  message(FATAL_ERROR "the installed notice module cannot load: ${missing}")
endif()

find_program(validate desktop-file-validate)
if(validate)
  execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejects the entry")
  endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
