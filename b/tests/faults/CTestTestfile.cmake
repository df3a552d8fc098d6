# CMake generated Testfile for 
# Source directory: /tmp/rp/tests/faults
# Build directory: /tmp/rp/b/tests/faults
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[faults.FaultsTest]=] "/tmp/rp/b/bin/tests_faults_FaultsTest")
set_tests_properties([=[faults.FaultsTest]=] PROPERTIES  LABELS "faults" TIMEOUT "600" _BACKTRACE_TRIPLES "/tmp/rp/tests/faults/CMakeLists.txt;14;add_test;/tmp/rp/tests/faults/CMakeLists.txt;22;vona_client_suite;/tmp/rp/tests/faults/CMakeLists.txt;0;")
add_test([=[faults.CrashSafetyTest]=] "/tmp/rp/b/bin/tests_faults_CrashSafetyTest")
set_tests_properties([=[faults.CrashSafetyTest]=] PROPERTIES  LABELS "crash" TIMEOUT "600" _BACKTRACE_TRIPLES "/tmp/rp/tests/faults/CMakeLists.txt;14;add_test;/tmp/rp/tests/faults/CMakeLists.txt;26;vona_client_suite;/tmp/rp/tests/faults/CMakeLists.txt;0;")
add_test([=[faults.SecondUserTest]=] "/tmp/rp/b/bin/tests_faults_SecondUserTest")
set_tests_properties([=[faults.SecondUserTest]=] PROPERTIES  LABELS "faults" TIMEOUT "600" _BACKTRACE_TRIPLES "/tmp/rp/tests/faults/CMakeLists.txt;14;add_test;/tmp/rp/tests/faults/CMakeLists.txt;30;vona_client_suite;/tmp/rp/tests/faults/CMakeLists.txt;0;")
