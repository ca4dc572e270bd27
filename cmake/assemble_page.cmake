# Builds the one page document: the markup with the scripts joined into the
# single classic script at the end of the body.
# -DTEMPLATE=index.html -DSCRIPT_LIST=file listing the scripts in order -DOUT=...
file(READ "${TEMPLATE}" page)
file(STRINGS "${SCRIPT_LIST}" scripts)
set(joined "")
foreach(script IN LISTS scripts)
  file(READ "${script}" text)
  string(APPEND joined "${text}\n")
endforeach()
string(FIND "${page}" "<!-- page-script -->" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no <!-- page-script --> marker")
endif()
string(REPLACE "<!-- page-script -->" "<script>\n${joined}</script>" page "${page}")
file(WRITE "${OUT}.tmp" "${page}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
