// The check's negative control: one warning (an unused variable), which the
// check must report as a failure. Otherwise correct C++, so that nothing but
// the warning can fail its compile.
int UnusedVariable() {
  int unused = 0;
  return 1;
}
