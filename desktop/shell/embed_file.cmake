# cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DFUNCTION=<name> -P embed_file.cmake
# Writes qm::desktop::shell::<name>() returning the file's bytes as a std::string_view.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.part"
"// Generated from ${name} at build time; edit the file, not this.\n"
"#include <string_view>\n\n"
"namespace qm::desktop::shell {\n\n"
"namespace {\n"
"constexpr unsigned char bytes[] = {\n    ${bytes}};\n"
"}  // namespace\n\n"
"std::string_view ${FUNCTION}() { return {reinterpret_cast<const char*>(bytes), sizeof bytes}; }\n\n"
"}  // namespace qm::desktop::shell\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
