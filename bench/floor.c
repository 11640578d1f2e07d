/* The floor of the first-frame figures: a static program that does only
 * what any program showing that frame must do, no less. It takes the
 * output of the terminal out of its processing, as Vorlix does, writes the
 * bytes it is given (Vorlix's own first frame, taken from a run) in one
 * write, and waits to be ended. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    struct termios modes;
    if (tcgetattr(STDOUT_FILENO, &modes) == 0) {
        modes.c_oflag &= ~(tcflag_t)OPOST;
        tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
    }
    size_t length = strlen(argv[1]);
    if (write(STDOUT_FILENO, argv[1], length) != (ssize_t)length) return 1;
    for (;;) pause();
}
