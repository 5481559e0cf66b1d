# What `make install` (cmake --install) puts where, under CMAKE_INSTALL_PREFIX
# and DESTDIR:
#
#   lib/tarvel/tarvel, lib/tarvel/tarvel.hlp   the program and its help file
#   bin/tarvel -> ../lib/tarvel/tarvel         the command
#   share/applications/tarvel.desktop          the desktop entry
#   share/icons/hicolor/NxN/apps/tarvel.png    the icon, 32 to 256 pixels
#   share/metainfo/<id>.metainfo.xml           the software centre's entry
#
# The program finds its help file in the folder that holds the program
# itself (the link resolved), so the two always stay together in lib/tarvel/
# and bin/ holds only a link. Every path is relative to the prefix and the
# link is relative too, so the tree works wherever it is installed or
# unpacked.

# Where the program is published. The AppStream entry names its home page and
# the screenshot's address, and the component ID is the home page's domain
# reversed; a packager who publishes elsewhere sets all three.
set(TARVEL_APP_ID "org.example.tarvel" CACHE STRING "AppStream component ID (reverse domain name)")
set(TARVEL_HOMEPAGE "https://tarvel.example.org/" CACHE STRING "The program's home page")
set(TARVEL_SCREENSHOT_URL "https://tarvel.example.org/docs/main-window.png"
    CACHE STRING "Where docs/main-window.png is published (https)")
set(TARVEL_DEVELOPER "Tarvel developers" CACHE STRING "Who makes the program")
set(TARVEL_RELEASE_DATE "2026-12-20")

set(TARVEL_INSTALL_DIR lib/tarvel)
set(TARVEL_ICON_SIZES 32 48 64 128 256)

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

configure_file(${CMAKE_SOURCE_DIR}/resources/tarvel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${TARVEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${TARVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# `make install` asks for a record of what it installed (TARVEL_INSTALL_RECORD,
# for `make uninstall`): the list of every file this install wrote, DESTDIR
# included. CMake's own install_manifest.txt would not do, since every install
# rewrites it, the tests' and the package's too. This stays the last install
# rule, so that the list is complete.
install(CODE [[
  if(DEFINED ENV{TARVEL_INSTALL_RECORD})
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" tarvel_installed)
    file(WRITE "$ENV{TARVEL_INSTALL_RECORD}.new" "${tarvel_installed}\n")
    file(RENAME "$ENV{TARVEL_INSTALL_RECORD}.new" "$ENV{TARVEL_INSTALL_RECORD}")
  endif()
]])
