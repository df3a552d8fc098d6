# CMake generated Testfile for 
# Source directory: /tmp/rp/tests/fuzz
# Build directory: /tmp/rp/b/tests/fuzz
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[fuzz.SectionListFuzz]=] "/tmp/rp/b/bin/fuzz_SectionListFuzz" "/tmp/rp/tests/fuzz/corpus/SectionListFuzz")
set_tests_properties([=[fuzz.SectionListFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.DesktopEntryFuzz]=] "/tmp/rp/b/bin/fuzz_DesktopEntryFuzz" "/tmp/rp/tests/fuzz/corpus/DesktopEntryFuzz")
set_tests_properties([=[fuzz.DesktopEntryFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.UserDirsFuzz]=] "/tmp/rp/b/bin/fuzz_UserDirsFuzz" "/tmp/rp/tests/fuzz/corpus/UserDirsFuzz")
set_tests_properties([=[fuzz.UserDirsFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.SettingsFuzz]=] "/tmp/rp/b/bin/fuzz_SettingsFuzz" "/tmp/rp/tests/fuzz/corpus/SettingsFuzz")
set_tests_properties([=[fuzz.SettingsFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.PngFuzz]=] "/tmp/rp/b/bin/fuzz_PngFuzz" "/tmp/rp/tests/fuzz/corpus/PngFuzz")
set_tests_properties([=[fuzz.PngFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.IconCacheFuzz]=] "/tmp/rp/b/bin/fuzz_IconCacheFuzz" "/tmp/rp/tests/fuzz/corpus/IconCacheFuzz")
set_tests_properties([=[fuzz.IconCacheFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.MimeCacheFuzz]=] "/tmp/rp/b/bin/fuzz_MimeCacheFuzz" "/tmp/rp/tests/fuzz/corpus/MimeCacheFuzz")
set_tests_properties([=[fuzz.MimeCacheFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
add_test([=[fuzz.PathFuzz]=] "/tmp/rp/b/bin/fuzz_PathFuzz" "/tmp/rp/tests/fuzz/corpus/PathFuzz")
set_tests_properties([=[fuzz.PathFuzz]=] PROPERTIES  LABELS "fuzz" TIMEOUT "300" _BACKTRACE_TRIPLES "/tmp/rp/tests/fuzz/CMakeLists.txt;48;add_test;/tmp/rp/tests/fuzz/CMakeLists.txt;0;")
