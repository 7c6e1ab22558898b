# `make uninstall PREFIX=...`: removes what cmake/install.cmake installs under PREFIX, and the
# folders of the door's own that are then empty. Run as cmake -DPREFIX=... -P cmake/uninstall.cmake.
if(NOT DEFINED PREFIX OR PREFIX STREQUAL "")
  message(FATAL_ERROR "give the installation's PREFIX: cmake -DPREFIX=/usr/local -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
set(installed
    bin/racelot
    bin/racelot-stable
    bin/racelot-admin
    bin/racelot-sysop
    bin/racelot-league
    share/racelot/RACELOT.DAT
    share/racelot/stable.txt
    share/racelot/racelot.cfg.sample
    share/man/man1/racelot.1
    share/man/man1/racelot-sysop.1
    share/man/man1/racelot-stable.1
    share/man/man1/racelot-admin.1
    share/man/man1/racelot-league.1
    share/doc/racelot/SYSOP.md)
foreach(file ${installed})
  set(path "$ENV{DESTDIR}${PREFIX}/${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
foreach(dir share/racelot share/doc/racelot)
  set(path "$ENV{DESTDIR}${PREFIX}/${dir}")
  if(IS_DIRECTORY "${path}")
    file(GLOB left "${path}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${path}")
    endif()
  endif()
endforeach()
