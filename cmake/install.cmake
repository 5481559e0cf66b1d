# What `make install` (cmake --install) puts where, under CMAKE_INSTALL_PREFIX
# and DESTDIR:
#
#   lib/tarvel/tarvel, lib/tarvel/tarvel.hlp   the program and its help file
#   bin/tarvel -> ../lib/tarvel/tarvel         the command
#   share/applications/tarvel.desktop          the desktop entry
#   share/icons/hicolor/NxN/apps/tarvel.png    the icon, 16 to 256 pixels
#   share/icons/hicolor/scalable/apps/tarvel.svg    and as a scalable picture
#   share/metainfo/<id>.metainfo.xml           the software centre's entry
#   share/man/man1/tarvel.1.gz                 the manual page
#   share/bash-completion/completions/tarvel   the shell's completion of it
#   share/doc/tarvel/changelog.gz, copyright   the changes and the licence
#
# The program finds its help file in the folder that holds the program
# itself (the link resolved), so the two always stay together in lib/tarvel/
# and bin/ holds only a link. Every path is relative to the prefix and the
# link is relative too, so the tree works wherever it is installed or
# unpacked.

# Who makes the program and where it is published. Tarvel has no home page,
# no published screenshot and no mail address of its own, so by default the
# AppStream entry names none and the package's maintainer is a name alone;
# a packager who publishes it sets these to the real ones.
foreach(setting TARVEL_APP_ID TARVEL_DEVELOPER_ID TARVEL_HOMEPAGE TARVEL_SCREENSHOT_URL TARVEL_MAINTAINER)
  if("${${setting}}" MATCHES "[./@]example[./]")  # a build folder's placeholder from before
    unset(${setting} CACHE)
  endif()
endforeach()
set(TARVEL_DEVELOPER "Tarvel developers" CACHE STRING "Who makes the program")
set(TARVEL_MAINTAINER "${TARVEL_DEVELOPER}"
    CACHE STRING "The package's maintainer: a name, followed by \"<address>\" where there is one")
set(TARVEL_HOMEPAGE "" CACHE STRING "The program's home page (https), if it has one")
set(TARVEL_SCREENSHOT_URL "" CACHE STRING "Where docs/main-window.png is published (https), if it is")
# The AppStream component ID. A reverse domain name is the usual form, but
# Tarvel owns no domain, and one made up would claim somebody else's; a
# packager who publishes under a domain sets it.
set(TARVEL_APP_ID "tarvel" CACHE STRING "AppStream component ID (reverse domain name where there is one)")
set(TARVEL_DEVELOPER_ID "tarvel" CACHE STRING "AppStream developer ID (reverse domain name where there is one)")

# A changelog's trailer must hold an address, even an empty one.
if(TARVEL_MAINTAINER MATCHES "<[^<>]*>$")
  set(TARVEL_CHANGELOG_CONTACT "${TARVEL_MAINTAINER}")
else()
  set(TARVEL_CHANGELOG_CONTACT "${TARVEL_MAINTAINER} <>")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/docs.cmake)  # sets TARVEL_RELEASE_DATE

set(TARVEL_INSTALL_DIR lib/tarvel)
set(TARVEL_ICON_SIZES 16 22 24 32 48 64 128 256)

install(TARGETS tarvel RUNTIME DESTINATION ${TARVEL_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/tarvel.hlp DESTINATION ${TARVEL_INSTALL_DIR})

# The link is made once in the build tree and installed as a link; CMake and
# CPack copy it as it is, without following it.
set(tarvel_link ${CMAKE_BINARY_DIR}/install/tarvel)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${TARVEL_INSTALL_DIR}/tarvel ${tarvel_link} SYMBOLIC)
install(FILES ${tarvel_link} DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/resources/tarvel.desktop DESTINATION share/applications)

foreach(size IN LISTS TARVEL_ICON_SIZES)
  if(size EQUAL 32)
    set(icon ${CMAKE_SOURCE_DIR}/resources/tarvel.png)  # the pixel art as drawn
  else()
    set(icon ${CMAKE_SOURCE_DIR}/resources/icon/tarvel-${size}x${size}.png)  # scripts/make-icon
  endif()
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tarvel.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon/tarvel.svg DESTINATION share/icons/hicolor/scalable/apps)

# The AppStream entry's links, each only where there is an address for it.
set(TARVEL_APPSTREAM_LINKS "")
if(TARVEL_HOMEPAGE)
  string(APPEND TARVEL_APPSTREAM_LINKS "\n  <url type=\"homepage\">${TARVEL_HOMEPAGE}</url>")
endif()
if(TARVEL_SCREENSHOT_URL)
  string(APPEND TARVEL_APPSTREAM_LINKS "
  <screenshots>
    <screenshot type=\"default\">
      <caption>The main window, with a rose picked and converted</caption>
      <caption xml:lang=\"ja\">バラの画像を選んで変換したメインウィンドウ</caption>
      <image>${TARVEL_SCREENSHOT_URL}</image>
    </screenshot>
  </screenshots>")
endif()
configure_file(${CMAKE_SOURCE_DIR}/resources/tarvel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${TARVEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${TARVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)

install(FILES ${tarvel_docs}/tarvel.1.gz DESTINATION share/man/man1)
# Where Debian's bash-completion looks for a command's completion.
install(FILES ${CMAKE_SOURCE_DIR}/resources/tarvel.bash-completion
        DESTINATION share/bash-completion/completions RENAME tarvel)
# The licence in Debian's machine-readable format, as the package has it.
install(FILES ${tarvel_docs}/changelog.gz ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION share/doc/tarvel)

# `make install` asks for a record of what it installed (TARVEL_INSTALL_RECORD,
# for `make uninstall`): the full path of every file this install wrote,
# DESTDIR in front. CMake's own install_manifest.txt would not do, since
# every install rewrites it, the tests' and the package's too. This stays the
# last install rule, so that the list is complete.
install(CODE [[
  if(DEFINED ENV{TARVEL_INSTALL_RECORD})
    # CMake lists the paths under the prefix; the files are under DESTDIR.
    list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES PREPEND "$ENV{DESTDIR}" OUTPUT_VARIABLE tarvel_installed)
    list(JOIN tarvel_installed "\n" tarvel_installed)
    file(WRITE "$ENV{TARVEL_INSTALL_RECORD}.new" "${tarvel_installed}\n")
    file(RENAME "$ENV{TARVEL_INSTALL_RECORD}.new" "$ENV{TARVEL_INSTALL_RECORD}")
  endif()
]])
