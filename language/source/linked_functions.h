// The twelve global functions that the method registry links directly by fixed identifiers
// (Строка, СтрДлина, Врег, Нрег, СчетПоКоду, ПустоеЗначение, ТипЗначенияСтр, Число, Окр, СокрЛ,
// СокрП, СокрЛП): the interpreter sends their calls as registered calls under the Russian name.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora77::module {

struct LinkedGlobalFunction {
  uint32_t identifier;
  std::string_view russian;
  std::string_view english;
  int32_t least_arguments;
  int32_t greatest_arguments;
  bool enabled;
};

// The row whose Russian or English name equals the name after case folding, or null. The
// name index is built once, on first use, safely against concurrent first use.
const LinkedGlobalFunction* find_linked_owner_kind(std::string_view name);

}  // namespace pelmora77::module
