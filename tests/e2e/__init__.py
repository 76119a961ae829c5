"""What the end-to-end tests, the screen benchmarks and the README's pictures
share: checks and waits, the processes they start and read in /proc, a tmux
server and an X server of their own, PNG and PPM images, and the command line
of the test drivers."""
