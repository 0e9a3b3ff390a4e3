// Any bytes as a stored window description: parsed and, when they parse, applied to a form of
// whatever class they name. Only a clean result or vcl::Exception may come out.
#include <cstdint>

#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/form_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vcl::ObjectNode root = vcl::ParseFormDescription({data, size});
    vcl::TForm form(root.className);
    vcl::Publisher publisher;
    vcl::FormLoader::Apply(form, root, publisher);
    vcl::Canvas canvas(64, 48);
    form.PaintTo(canvas);
  } catch (const vcl::Exception&) {
  }
  return 0;
}
