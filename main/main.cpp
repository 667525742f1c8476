// Quorvane: turns a bitmap picture into a TI-83 program file.
#include "main/startup.h"

int main(int argc, char** argv) {
  return RunQuorvane(argc, argv);
}
