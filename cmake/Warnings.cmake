# One INTERFACE target carries the warning set and the sanitizer option; every library links it.
add_library(tessary_warnings INTERFACE)
target_compile_options(tessary_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  -Werror=return-type -Werror=uninitialized -Werror=maybe-uninitialized
  -Werror=unused-result -Werror=format-security -Werror=delete-non-virtual-dtor
  -Werror=init-self -Werror=switch -Werror=narrowing -Werror=reorder)
if(TESSARY_SANITIZE)
  target_compile_options(tessary_warnings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(tessary_warnings INTERFACE -fsanitize=address,undefined)
endif()
