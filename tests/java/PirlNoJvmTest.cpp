// Stands in, where no Java VM runs (the AArch64 cross build under qemu-user), for a test that
// needs one: it says why and exits 77, which CTest counts as skipped.
#include <stdio.h>

int main(int argc, char** argv)
{
    printf("skipped (exit 77): %s needs a Java VM for this architecture; the cross build has only the "
           "host's JDK\n",
           argc > 1 ? argv[1] : "this test");
    return 77;
}
