# Run by CPack on the package's staging tree, after the install and before
# it is packed (CPACK_PRE_BUILD_SCRIPTS); the settings come from
# cmake/package.cmake through CPackConfig.cmake.

file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/tarvel/tarvel")
if(NOT programs)
  message(FATAL_ERROR "no lib/tarvel/tarvel under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
list(GET programs 0 program)
string(REGEX REPLACE "/lib/tarvel/tarvel$" "" usr "${program}")

# CPack strips the symbols; the compiler's notes go too, as Debian's own
# packages do without them.
execute_process(COMMAND "${CPACK_TARVEL_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                COMMAND_ERROR_IS_FATAL ANY)

# lintian's overrides, each with its reason. The program lives in
# /usr/lib/tarvel beside its help file, which it finds beside itself, and
# /usr/bin/tarvel is a link to it: lintian's experimental check for programs
# under /usr/lib is told so. The maintainer without a mail address (see
# TARVEL_MAINTAINER) is what lintian calls a malformed contact. Tarvel has no
# mail address of its own, and an address made up for the field would send
# its mail to nobody or to a stranger; so the name stands alone, and lintian
# is told so.
set(overrides
"# The program finds its help file beside itself, so both live in
# /usr/lib/tarvel; the command /usr/bin/tarvel is a link to the program.
tarvel: executable-in-usr-lib [usr/lib/tarvel/tarvel]
")
if(NOT CPACK_TARVEL_MAINTAINER_HAS_ADDRESS)
  string(APPEND overrides
"# Tarvel has no mail address of its own: the maintainer is named without
# one rather than with a made-up address.
tarvel: malformed-contact Maintainer *
# The same name in the changelog's trailer, whose format wants an address:
# it holds an empty one.
tarvel: bogus-mail-host-in-debian-changelog * <> *
")
endif()
file(WRITE "${usr}/share/lintian/overrides/tarvel" "${overrides}")
