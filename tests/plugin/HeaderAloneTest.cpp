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

// The version macros are project()'s, which the build hands this test too.
constexpr bool SameText(const char* a, const char* b) { return *a == *b && (*a == '\0' || SameText(a + 1, b + 1)); }
static_assert(SameText(VISTREL_VERSION_STRING, VISTREL_TEST_PROJECT_VERSION), "the header's version is project()'s");
static_assert(VISTREL_VERSION_MAJOR == VISTREL_TEST_PROJECT_VERSION_MAJOR &&
                  VISTREL_VERSION_MINOR == VISTREL_TEST_PROJECT_VERSION_MINOR &&
                  VISTREL_VERSION_PATCH == VISTREL_TEST_PROJECT_VERSION_PATCH &&
                  VISTREL_VERSION_TWEAK == VISTREL_TEST_PROJECT_VERSION_TWEAK,
              "the header's version numbers are project()'s");
