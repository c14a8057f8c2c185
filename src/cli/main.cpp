// qxlaser-cli: batch tool over the same core as QXLASER. It reads and converts drawings, makes,
// decodes and reads back job files, and drives the controller (or the emulator); `--help` lists
// every command (cli_commands.cpp).
// Exit status: 0 done, 1 error, 2 the input was only partly read (output still produced).
#include "cli_commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return qx::RunCli(args, std::cin, std::cout, std::cerr);
}
