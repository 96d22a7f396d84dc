// A plug-in library whose factory crashes with an access violation, for the
// viewer's report of a crash (the viewer's "crash" cases).
extern "C" __declspec(dllexport) int __cdecl CreateConverterObject(void** out) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  if (out) *out = nullptr;
  return 0;
}
