// An empty program, built with the programs' flags: the yardstick of the
// whole-process benchmarks (process creation, loading, exit).
int main() { return 0; }
