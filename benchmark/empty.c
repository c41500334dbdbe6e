/* The floor that any program starts from: a C program that does nothing. */
int main(void) { return 0; }
