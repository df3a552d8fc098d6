# CMake generated Testfile for 
# Source directory: /tmp/rp/tests/outside/connector
# Build directory: /tmp/rp/b/tests/outside/connector
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
