// Compiles the precompiled header that the GUI tests of one test folder share (see
// tests/support/CMakeLists.txt).
