# Fails unless the PE image PROGRAM is marked large-address-aware
# (IMAGE_FILE_LARGE_ADDRESS_AWARE in its COFF header's Characteristics), read
# from the file's bytes. Run with cmake -P.
function(read_little_endian offset size result)
  file(READ "${PROGRAM}" hex OFFSET ${offset} LIMIT ${size} HEX)
  set(value 0)
  math(EXPR last "${size} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR start "${i} * 2")
    string(SUBSTRING "${hex}" ${start} 2 byte)
    math(EXPR value "(${value} << 8) | 0x${byte}")
  endforeach()
  set(${result} ${value} PARENT_SCOPE)
endfunction()

read_little_endian(60 4 pe_offset)  # e_lfanew
file(READ "${PROGRAM}" signature OFFSET ${pe_offset} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
  message(FATAL_ERROR "${PROGRAM} has no PE signature at ${pe_offset}")
endif()
# Characteristics: after the signature, Machine, NumberOfSections,
# TimeDateStamp, PointerToSymbolTable, NumberOfSymbols and SizeOfOptionalHeader.
math(EXPR characteristics_offset "${pe_offset} + 4 + 18")
read_little_endian(${characteristics_offset} 2 characteristics)
math(EXPR large_address_aware "${characteristics} & 0x20")
if(large_address_aware EQUAL 0)
  math(EXPR shown "${characteristics}" OUTPUT_FORMAT HEXADECIMAL)
  message(FATAL_ERROR "${PROGRAM} is not large-address-aware (Characteristics ${shown})")
endif()
