# Builds the one page document: the markup with the bundled script as the
# single classic script at the end of the body.
# -DTEMPLATE=index.html -DSCRIPT=the bundled script -DOUT=...
file(READ "${TEMPLATE}" page)
file(READ "${SCRIPT}" script)
string(FIND "${page}" "<!-- page-script -->" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no <!-- page-script --> marker")
endif()
# Inline, the script must not hold what would end its element early.
string(TOLOWER "${script}" lowered)
string(FIND "${lowered}" "</script" closing)
string(FIND "${lowered}" "<!--" comment)
if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds \"</script\" or \"<!--\", which would break the page")
endif()
string(REPLACE "<!-- page-script -->" "<script>\n${script}</script>" page "${page}")
file(WRITE "${OUT}.tmp" "${page}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
