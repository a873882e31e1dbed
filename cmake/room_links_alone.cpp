// The program a room's library is linked into, whole and alone with the rooms below it, to show
// that every call it makes resolves there (CMakeLists.txt). It is never run.
int main() { return 0; }
