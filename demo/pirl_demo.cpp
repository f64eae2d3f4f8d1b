// A small program that shows the library's lower layers at work.
#include <stdio.h>

int main()
{
    printf("pirl demo\n");
    return 0;
}
