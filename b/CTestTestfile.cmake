# CMake generated Testfile for 
# Source directory: /tmp/rp
# Build directory: /tmp/rp/b
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("framework")
subdirs("outside")
subdirs("trash")
subdirs("provider")
subdirs("client")
subdirs("tools/vdesk")
subdirs("tests")
subdirs("bench")
