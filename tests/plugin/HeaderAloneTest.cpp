// The host header compiles on its own, before any Windows or Direct3D header,
// and the interface is a bare table pointer. Compiling is the test.
#include "RenderingPipelinePlugin.h"

#include <type_traits>

static_assert(sizeof(IRenderingPipelinePlugin) == sizeof(void*), "the interface holds only its table pointer");
static_assert(std::is_abstract<IRenderingPipelinePlugin>::value, "hosts cannot make an interface object");
static_assert(!std::is_destructible<IRenderingPipelinePlugin>::value,
              "a GCC-built host cannot delete through the interface: the table has Microsoft's destructor");

static_assert(std::is_same<decltype(&CreateConverterObject), CreateConverterObjectFunction>::value,
              "the factory's type for GetProcAddress matches its declaration");
