# CMake generated Testfile for 
# Source directory: /tmp/rp/bench
# Build directory: /tmp/rp/b/bench
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
