#include "app/shell/menu_value_list.h"

#include "core/text/text.h"

namespace pelmora77 {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

void fail(RuntimeResponse& result, const char* code) {
  result = RuntimeResponse();
  result.handled = true;
  result.ok = false;
  result.code = code;
}

bool add_value(module::IRuntimeContext& context, const RuntimeValue& list, RuntimeValue value,
               const std::u16string& presentation) {
  RuntimeRequest request;
  request.kind = module::request_kind::object_member;
  request.name = std::string(list.context());
  request.owner = std::string(list.text());
  request.member = "ДобавитьЗначение";
  request.arguments.push_back(std::move(value));
  request.arguments.push_back(RuntimeValue::from_text(utf16_to_utf8(presentation)));
  RuntimeResponse response;
  context.call(response, request);
  return response.handled && response.ok;
}

}  // namespace

void menu_to_value_list(RuntimeResponse& result, module::IRuntimeContext& context,
                        const std::vector<MenuItem>& menu) {
  RuntimeRequest create;
  create.kind = module::request_kind::create_object;
  create.name = "СписокЗначений";
  RuntimeResponse created;
  context.call(created, create);
  if (!created.handled || !created.ok || created.value.kind() != module::runtime_kind::object)
    return fail(result, kMenuListUnavailable);
  const RuntimeValue list = created.value;
  for (const MenuItem& item : menu) {
    RuntimeValue value;
    std::u16string presentation = item.text;
    if (item.type == MenuItem::Type::popup) {
      RuntimeResponse nested;
      menu_to_value_list(nested, context, item.children);
      if (!nested.ok) {
        result = std::move(nested);
        return;
      }
      value = std::move(nested.value);
    } else if (item.type == MenuItem::Type::separator) {
      value = RuntimeValue::from_text("-");
      presentation = u"-";
    } else {
      value = RuntimeValue::from_integer(item.id);
    }
    if (!add_value(context, list, std::move(value), presentation))
      return fail(result, kMenuListAddFailed);
  }
  result = RuntimeResponse();
  result.handled = true;
  result.ok = true;
  result.code = "ok";
  result.value = list;
}

}  // namespace pelmora77
