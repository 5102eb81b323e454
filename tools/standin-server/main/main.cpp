/*
 * Passes the arguments after the program name to runProgram and returns its status.
 */
#include "tools/standin-server/Program.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return standin::runProgram(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
