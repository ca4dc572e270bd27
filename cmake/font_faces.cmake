# Turns the font package's style sheets into ours: woff2 only, served from
# /assets/fonts/. -DFONT_DIR=package folder -DWEIGHTS=400,500,... -DOUT=...
string(REPLACE "," ";" weights "${WEIGHTS}")
set(css "")
foreach(weight IN LISTS weights)
  file(READ "${FONT_DIR}/${weight}.css" text)
  string(APPEND css "${text}\n")
endforeach()
string(REGEX REPLACE ", url\\(\\./files/[^)]*\\.woff\\) format\\('woff'\\)" "" css "${css}")
string(REPLACE "url(./files/" "url(/assets/fonts/" css "${css}")
file(WRITE "${OUT}.tmp" "${css}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
