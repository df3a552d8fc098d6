# CMake generated Testfile for 
# Source directory: /tmp/rp/tests/install
# Build directory: /tmp/rp/b/tests/install
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[install.PublicHeaders]=] "/tmp/rp/tests/install/public-headers.sh" "/tmp/rp/b" "/usr/bin/c++")
set_tests_properties([=[install.PublicHeaders]=] PROPERTIES  LABELS "install" TIMEOUT "600" _BACKTRACE_TRIPLES "/tmp/rp/tests/install/CMakeLists.txt;2;add_test;/tmp/rp/tests/install/CMakeLists.txt;0;")
