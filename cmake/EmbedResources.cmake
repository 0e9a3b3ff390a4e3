# tarvelio_embed_resources(<target> NAME <file> [NAME <file> ...])
# Builds a static library <target> that places each file's bytes in the executable with the
# assembler's .incbin (fast even for a 1.5 MB recording) and lists them by name in the table
# that vcl/resources.h reads.
function(tarvelio_embed_resources target)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/${target}.S")
  set(table "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  # WebAssembly objects take each datum in a section of its own, with its size.
  if(EMSCRIPTEN)
    set(asm_text "")
  elseif(WIN32)
    # PE's read-only data section; "d" data, "r" read-only.
    set(asm_text ".section .rdata,\"dr\"\n")
  else()
    set(asm_text ".section .rodata\n")
  endif()
  set(decls "")
  set(rows "")
  set(files "")
  set(index 0)
  list(LENGTH ARGN count)
  while(index LESS count)
    list(GET ARGN ${index} name)
    math(EXPR next "${index} + 1")
    list(GET ARGN ${next} file)
    get_filename_component(file "${file}" ABSOLUTE)
    # A missing file would otherwise surface only as an assembler error, or not at all.
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "Resource ${name}: ${file} does not exist")
    endif()
    list(APPEND files "${file}")
    math(EXPR n "${index} / 2")
    set(sym "tarvelio_resource_${target}_${n}")
    if(EMSCRIPTEN)
      file(SIZE "${file}" size)
      string(APPEND asm_text ".section .rodata.${sym},\"\",@\n.p2align 4\n")
      string(APPEND asm_text ".globl ${sym}_begin\n${sym}_begin:\n.incbin \"${file}\"\n")
      string(APPEND asm_text ".globl ${sym}_end\n${sym}_end:\n")
      string(APPEND asm_text ".size ${sym}_begin, ${size}\n.size ${sym}_end, 0\n")
    else()
      string(APPEND asm_text ".balign 16\n.global ${sym}_begin\n${sym}_begin:\n.incbin \"${file}\"\n")
      string(APPEND asm_text ".global ${sym}_end\n${sym}_end:\n")
    endif()
    string(APPEND decls "extern \"C\" const unsigned char ${sym}_begin[];\n")
    string(APPEND decls "extern \"C\" const unsigned char ${sym}_end[];\n")
    string(APPEND rows "    {\"${name}\", ${sym}_begin, ${sym}_end},\n")
    math(EXPR index "${index} + 2")
  endwhile()
  # ELF only: the stack need not be executable.
  if(NOT EMSCRIPTEN AND NOT WIN32)
    string(APPEND asm_text ".section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(GENERATE OUTPUT "${asm}" CONTENT "${asm_text}")
  file(GENERATE OUTPUT "${table}" CONTENT "#include \"vcl/resources.h\"

${decls}
namespace vcl::detail {
const EmbeddedResource kEmbeddedResources[] = {
${rows}};
const std::size_t kEmbeddedResourceCount = sizeof(kEmbeddedResources) / sizeof(kEmbeddedResources[0]);
}  // namespace vcl::detail
")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${files}")
  # Object files, not an archive: the table is needed by vcl, which links after it.
  add_library(${target} OBJECT "${asm}" "${table}")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
