#include "app/driver.h"

int main(int argc, char** argv)
{
    return klarven::klarven_main(argc, argv);
}
