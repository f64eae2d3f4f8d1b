# The media-server application's tests: small plug-ins built as shared libraries, and a real VM
# (-Xcheck:jni) for every test of tests/dms, as the bridge's tests have it.
set(pirl_plugin_src ${CMAKE_CURRENT_SOURCE_DIR}/dms/plugins/PirlTestPlugin.cpp)
foreach(variant complete nogetspec initfails unterminated)
  add_library(pirl_test_plugin_${variant} SHARED ${pirl_plugin_src})
  target_include_directories(pirl_test_plugin_${variant} PRIVATE ${PROJECT_SOURCE_DIR}/dms/config)
  set_target_properties(pirl_test_plugin_${variant} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endforeach()
target_compile_definitions(pirl_test_plugin_nogetspec PRIVATE PIRL_TEST_PLUGIN_NO_GETSPEC)
target_compile_definitions(pirl_test_plugin_initfails PRIVATE PIRL_TEST_PLUGIN_INIT_RESULT=7)
target_compile_definitions(pirl_test_plugin_unterminated PRIVATE PIRL_TEST_PLUGIN_UNTERMINATED)
add_library(pirl_test_interposer SHARED ${CMAKE_CURRENT_SOURCE_DIR}/dms/plugins/PirlTestInterposer.cpp)

file(GLOB pirl_dms_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dms/*Test.cpp)
foreach(src ${pirl_dms_test_srcs})
  get_filename_component(name ${src} NAME_WE)
  set(exe dms_${name})
  target_link_libraries(${exe} PRIVATE ${PIRL_JVM_LIBRARY} ${CMAKE_DL_LIBS} EXPAT::EXPAT)
  set_target_properties(${exe} PROPERTIES BUILD_RPATH ${pirl_jvm_dir})
  add_dependencies(${exe} pirl_java pirl_java_tests pirl_test_plugin_complete pirl_test_plugin_nogetspec
                   pirl_test_plugin_initfails pirl_test_plugin_unterminated pirl_test_interposer)
  target_compile_definitions(${exe} PRIVATE PIRL_TEST_JAVA_CLASSPATH="${PIRL_JAVA_CLASSPATH}"
                             PIRL_TEST_JNI_LIBRARY_PATH="${PIRL_SQLITE_JDBC_JNI_DIR}"
                             PIRL_TEST_PLUGIN_DIR="$<TARGET_FILE_DIR:pirl_test_plugin_complete>"
                             PIRL_TEST_INTERPOSER="$<TARGET_FILE:pirl_test_interposer>")
  set_tests_properties(${exe} PROPERTIES FAIL_REGULAR_EXPRESSION "${pirl_jni_checker_fail}")
  if(pirl_jvm_env)
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "${pirl_jvm_env}")
  endif()
endforeach()

# The streaming tests of the content handlers use the core's test mediator and database.
target_link_libraries(dms_PirlContentHandlerNetTest PRIVATE pirl_mediaserver_testsupport)
target_link_libraries(dms_CdsBrowseImplTest PRIVATE pirl_mediaserver_testsupport)
target_link_libraries(dms_CdsActionsNetTest PRIVATE pirl_mediaserver_testsupport)
target_link_libraries(dms_FactoryImplNetTest PRIVATE pirl_mediaserver_testsupport)
# The upload flow runs the core's CreateObject action with the media-server test doubles.
target_link_libraries(dms_PirlDmsUploadFlowTest PRIVATE pirl_mediaserver_testsupport)

# The media server driven from Java through libpirl.so, in a private network namespace.
add_test(NAME java_DmsLifecycleNetMain
         COMMAND ${PIRL_NETNS_RUN} ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Dpirl.library=$<TARGET_FILE:pirl>
                 -Dpirl.plugin=$<TARGET_FILE:pirl_test_plugin_complete>
                 -Dpirl.fixtures=${CMAKE_CURRENT_SOURCE_DIR}/fixtures
                 -Djava.library.path=${PIRL_SQLITE_JDBC_JNI_DIR} -cp ${PIRL_JAVA_CLASSPATH}
                 com.tavo.pirl.dlna.DmsLifecycleNetMain)
set_tests_properties(java_DmsLifecycleNetMain PROPERTIES FAIL_REGULAR_EXPRESSION "${pirl_jni_checker_fail}"
                     TIMEOUT 120 LABELS "java;net" SKIP_RETURN_CODE 77)
pirl_java_env(pirl_dms_java_env)
if(pirl_dms_java_env)
  set_tests_properties(java_DmsLifecycleNetMain PROPERTIES ENVIRONMENT "${pirl_dms_java_env}")
endif()
