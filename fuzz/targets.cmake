# The fuzz targets, one per piece of the tool that reads outside input. Each
# <name> has its source <name>_fuzzer.cpp and its seed corpus corpus/<name>.
set(PAGEWICK_FUZZ_TARGETS
  address
  chapter_cleanup
  chapter_link_report
  charset_sniffer
  chapter_link_scanner
  chapter_text_cleaner
  ini_format
  markers
  page_chain
  response_reader
  rule_finder
  text_encoding
  window_reading
)
