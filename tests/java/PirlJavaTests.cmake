# Java for the bridge's tests, compiled with javac by the build from Debian's jars only:
#   pirl-java-tests.jar     JUnit tests and test doubles (tests/java/src)
#   pirl-java-nolog.jar     the app's classes without Log (the log switch stays off)
#   pirl-java-nomethod.jar  the app's classes with a DlnaUploadJni that lacks a native
#   pirl-java-logoff.jar    the app's classes with Log.DEBUG false
# C++ tests in tests/bridge start their own VM on these; Java tests run in java -Xcheck:jni.
# Any line of the JNI checker fails a test.
include(UseJava)
find_package(SQLite3 REQUIRED)
find_file(PIRL_JUNIT_JAR junit4.jar PATHS /usr/share/java REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_file(PIRL_HAMCREST_JAR hamcrest-core.jar PATHS /usr/share/java REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_file(PIRL_SQLITE_JDBC_JAR sqlite-jdbc.jar PATHS /usr/share/java REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# Debian's sqlite-jdbc loads its native part from the system's JNI folder.
find_path(PIRL_SQLITE_JDBC_JNI_DIR libsqlitejdbc.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/jni
          /usr/lib/jni REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_library(PIRL_JVM_LIBRARY jvm PATHS ${PIRL_JAVA_HOME}/lib/server REQUIRED NO_DEFAULT_PATH)
get_filename_component(pirl_jvm_dir ${PIRL_JVM_LIBRARY} DIRECTORY)

set(CMAKE_JAVA_COMPILE_FLAGS -Xlint:all -Xlint:-serial -Werror -encoding UTF-8)
file(GLOB_RECURSE pirl_app_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/java/*.java)
file(GLOB_RECURSE pirl_java_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/src/*.java)
add_jar(pirl_java_tests SOURCES ${pirl_java_test_srcs} OUTPUT_NAME pirl-java-tests
        INCLUDE_JARS pirl_java ${PIRL_JUNIT_JAR} ${PIRL_SQLITE_JDBC_JAR})

set(pirl_nolog_srcs ${pirl_app_srcs})
list(FILTER pirl_nolog_srcs EXCLUDE REGEX "/com/tavo/pirl/dlna/Log\\.java$")
add_jar(pirl_java_nolog SOURCES ${pirl_nolog_srcs} OUTPUT_NAME pirl-java-nolog)

set(pirl_nomethod_srcs ${pirl_app_srcs})
list(FILTER pirl_nomethod_srcs EXCLUDE REGEX "/com/tavo/pirl/dlna/DlnaUploadJni\\.java$")
file(GLOB_RECURSE pirl_incomplete_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/incomplete/*.java)
add_jar(pirl_java_nomethod SOURCES ${pirl_nomethod_srcs} ${pirl_incomplete_srcs} OUTPUT_NAME pirl-java-nomethod)

set(pirl_logoff_srcs ${pirl_nolog_srcs})
file(GLOB_RECURSE pirl_logoff_log CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/logoff/*.java)
add_jar(pirl_java_logoff SOURCES ${pirl_logoff_srcs} ${pirl_logoff_log} OUTPUT_NAME pirl-java-logoff)

get_target_property(pirl_java_jar pirl_java JAR_FILE)
get_target_property(pirl_java_tests_jar pirl_java_tests JAR_FILE)
get_target_property(pirl_java_nolog_jar pirl_java_nolog JAR_FILE)
get_target_property(pirl_java_nomethod_jar pirl_java_nomethod JAR_FILE)
get_target_property(pirl_java_logoff_jar pirl_java_logoff JAR_FILE)
set(pirl_test_jars ${pirl_java_tests_jar}:${PIRL_JUNIT_JAR}:${PIRL_HAMCREST_JAR}:${PIRL_SQLITE_JDBC_JAR})
set(PIRL_JAVA_CLASSPATH ${pirl_java_jar}:${pirl_test_jars})
set(PIRL_JAVA_NOLOG_CLASSPATH ${pirl_java_nolog_jar}:${pirl_test_jars})
set(PIRL_JAVA_NOMETHOD_CLASSPATH ${pirl_java_nomethod_jar}:${pirl_test_jars})
set(PIRL_JAVA_LOGOFF_CLASSPATH ${pirl_java_logoff_jar}:${pirl_test_jars})

# A VM under the address sanitizer: the VM uses SIGSEGV itself, keeps memory of its own until
# the process ends (lsan-jvm.supp) and has a fault of its own (asan-jvm.supp).
set(pirl_jvm_env "")
if(PIRL_SANITIZE)
  set(pirl_jvm_env
      "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/java/asan-jvm.supp"
      "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/java/lsan-jvm.supp")
endif()
if(PIRL_TSAN)
  set(pirl_jvm_env
      "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/java/tsan-jvm.supp")
endif()
set(pirl_jni_checker_fail "WARNING in native method;FATAL ERROR in native method;local refs")

# C++ tests of tests/bridge: each starts the VM on the classpath it names.
file(GLOB pirl_bridge_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bridge/*Test.cpp)
foreach(src ${pirl_bridge_test_srcs})
  get_filename_component(name ${src} NAME_WE)
  set(exe bridge_${name})
  target_link_libraries(${exe} PRIVATE ${PIRL_JVM_LIBRARY} SQLite::SQLite3)
  set_target_properties(${exe} PROPERTIES BUILD_RPATH ${pirl_jvm_dir})
  add_dependencies(${exe} pirl_java pirl_java_tests pirl_java_nolog pirl_java_nomethod pirl_java_logoff)
  target_compile_definitions(${exe} PRIVATE PIRL_TEST_JAVA_CLASSPATH="${PIRL_JAVA_CLASSPATH}"
                             PIRL_TEST_JAVA_NOLOG_CLASSPATH="${PIRL_JAVA_NOLOG_CLASSPATH}"
                             PIRL_TEST_JAVA_LOGOFF_CLASSPATH="${PIRL_JAVA_LOGOFF_CLASSPATH}"
                             PIRL_TEST_JNI_LIBRARY_PATH="${PIRL_SQLITE_JDBC_JNI_DIR}")
  set_tests_properties(${exe} PROPERTIES FAIL_REGULAR_EXPRESSION "${pirl_jni_checker_fail}")
  if(pirl_jvm_env)
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "${pirl_jvm_env}")
  endif()
endforeach()

# pirl_java_env(<var>): the environment a sanitizer build's java launcher needs.
function(pirl_java_env var)
  set(env "")
  if(PIRL_SANITIZE)
    # libpirl.so needs the sanitizer runtimes loaded before the VM.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The leak checker cannot stop the java launcher's threads; leaks are checked in the C++
    # tests, which run the same code.
    set(env "LD_PRELOAD=${asan}:${ubsan}"
            "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/java/asan-jvm.supp")
  endif()
  set(${var} "${env}" PARENT_SCOPE)
endfunction()

# pirl_java_test(<class> <classpath>): a JUnit class of pirl-java-tests.jar run against the
# built library.
function(pirl_java_test class classpath)
  pirl_java_env(env)
  add_test(NAME java_${class}
           COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Dpirl.library=$<TARGET_FILE:pirl>
                   -Djava.library.path=${PIRL_SQLITE_JDBC_JNI_DIR} -cp ${classpath}
                   org.junit.runner.JUnitCore com.tavo.pirl.dlna.${class})
  set_tests_properties(java_${class} PROPERTIES FAIL_REGULAR_EXPRESSION "${pirl_jni_checker_fail}"
                       TIMEOUT 300 LABELS java)
  if(env)
    set_tests_properties(java_${class} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

find_package(Java 17 REQUIRED COMPONENTS Runtime)
pirl_java_test(LibraryLoadTest ${PIRL_JAVA_CLASSPATH})
pirl_java_test(LibraryLoadWithoutLogTest ${PIRL_JAVA_NOLOG_CLASSPATH})
pirl_java_test(LibraryLoadRefusedTest ${PIRL_JAVA_NOMETHOD_CLASSPATH})
pirl_java_test(SqliteBesideLibraryTest ${PIRL_JAVA_CLASSPATH})
pirl_java_test(RendererNativesBoundTest ${PIRL_JAVA_CLASSPATH})

# libpirl.so exports the load hook and the natives only: a symbol with a public library's
# name (sqlite3_free) would stand in for that library's own in the app's process.
add_test(NAME pirl_exports
         COMMAND sh -c "nm -D --defined-only \"$1\" | awk 'NF == 3 { print $3 }' > \"$2\" && grep -q '^JNI_OnLoad$' \"$2\" && ! grep -v -E '^(JNI_OnLoad|Java_[A-Za-z0-9_]+)$' \"$2\""
                 exports $<TARGET_FILE:pirl> ${CMAKE_CURRENT_BINARY_DIR}/pirl-exports.txt)
# The refused load must say why, and JUnit must have passed after it.
set_tests_properties(java_LibraryLoadRefusedTest PROPERTIES PASS_REGULAR_EXPRESSION
                     "E/Pirl: Failed registering methods for com/tavo/pirl/dlna/DlnaUploadJni.*OK \\(1 test\\)")

# A Java program that starts the control point: in a private network namespace, like every
# test that opens the discovery sockets.
function(pirl_java_net_main class classpath)
  add_test(NAME java_${class}
           COMMAND ${PIRL_NETNS_RUN} ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Dpirl.library=$<TARGET_FILE:pirl>
                   -Djava.library.path=${PIRL_SQLITE_JDBC_JNI_DIR} -cp ${classpath} com.tavo.pirl.dlna.${class})
  set_tests_properties(java_${class} PROPERTIES FAIL_REGULAR_EXPRESSION "${pirl_jni_checker_fail}"
                       TIMEOUT 120 LABELS "java;net" SKIP_RETURN_CODE 77)
  pirl_java_env(env)
  if(env)
    set_tests_properties(java_${class} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()
pirl_java_net_main(ControlPointExitNetMain ${PIRL_JAVA_CLASSPATH})

# The app's classes with a PirlGenaEvent that lacks mValue, for the GENA pump's failed build.
set(pirl_nogenavalue_srcs ${pirl_app_srcs})
list(FILTER pirl_nogenavalue_srcs EXCLUDE REGEX "/com/tavo/pirl/dlna/PirlGenaEvent\\.java$")
file(GLOB_RECURSE pirl_nogenavalue_event CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/nogenavalue/*.java)
add_jar(pirl_java_nogenavalue SOURCES ${pirl_nogenavalue_srcs} ${pirl_nogenavalue_event}
        OUTPUT_NAME pirl-java-nogenavalue)
get_target_property(pirl_java_nogenavalue_jar pirl_java_nogenavalue JAR_FILE)
add_dependencies(bridge_DlnaJniGenaIncompleteEventNetTest pirl_java_nogenavalue)
target_compile_definitions(bridge_DlnaJniGenaIncompleteEventNetTest PRIVATE
                           PIRL_TEST_JAVA_NOGENAVALUE_CLASSPATH="${pirl_java_nogenavalue_jar}:${pirl_test_jars}")
