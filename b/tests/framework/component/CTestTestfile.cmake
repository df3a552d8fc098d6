# CMake generated Testfile for 
# Source directory: /tmp/rp/tests/framework/component
# Build directory: /tmp/rp/b/tests/framework/component
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
