# JNI headers (and libjvm for the tests) from the JDK whose javac is on PATH, so
# that the headers, the VM and the compiled classes all come from one JDK.
# Included by every folder that needs them (find results are per folder).
if(NOT DEFINED JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    find_program(QEV_JAVAC javac REQUIRED)
    file(REAL_PATH ${QEV_JAVAC} javac_real)
    cmake_path(GET javac_real PARENT_PATH javac_bin)
    cmake_path(GET javac_bin PARENT_PATH JAVA_HOME)
endif()
# Only the VM: a headless JDK has no AWT.
find_package(JNI REQUIRED COMPONENTS JVM)
