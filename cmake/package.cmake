# The Debian package, made by `make package` (CPack) from what
# cmake/install.cmake installs, under /usr: build/tarvel_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${TARVEL_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${TARVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# The last touches to the staged tree: cmake/package-tree.cmake.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-tree.cmake)
set(CPACK_TARVEL_STRIP "${CMAKE_STRIP}")
if(TARVEL_MAINTAINER MATCHES "<[^<>]+@[^<>]+>$")
  set(CPACK_TARVEL_MAINTAINER_HAS_ADDRESS TRUE)
else()
  set(CPACK_TARVEL_MAINTAINER_HAS_ADDRESS FALSE)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tarvel_1.00_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(TARVEL_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVEL_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns a picture into a 29 x 29 icon")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvel is a small desktop program that turns a picture into an icon. The
user browses drives and folders, picks a Windows bitmap, Windows metafile,
GIF or JPEG picture, sees it in a preview, samples it onto a 29 x 29 canvas
and saves it into the current folder, as a Windows icon file (a name
ending in .ico) or a 24-bit Windows bitmap.
.
The window speaks Japanese, with some English captions.")

# The libraries the program links come from dpkg-shlibdeps. The rest is
# what it needs at run time without linking it: the Japanese font and the
# metric-compatible stand-in for Times New Roman that its windows ask for,
# and Qt's Japanese translation for the buttons of its message boxes. (The
# X11 and offscreen platform plugins ship with libqt6gui6 itself.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-mincho, fonts-liberation, qt6-translations-l10n")

# The same commit gives the same package: every time stamp in it (the
# archive members', the files', the compressed streams') is the release's
# (cmake/docs.cmake), unless the builder sets SOURCE_DATE_EPOCH. CPack reads
# this file before it packs.
file(WRITE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake
"if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")
  set(ENV{SOURCE_DATE_EPOCH} ${TARVEL_SOURCE_DATE_EPOCH})
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
