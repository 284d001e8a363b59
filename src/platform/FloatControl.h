#pragma once

// The floating-point control state of a thread: the x87 control word
// (precision, rounding, masked exceptions) and the control bits of the SSE
// control and status register. A new thread starts with the system's
// defaults; a worker takes over the starting thread's state, so that it
// computes in the same extended format with the same rounding and the same
// masked traps.
struct FloatControl
{
    unsigned short x87 = 0;
    unsigned mxcsr = 0;

    // The calling thread's state.
    static FloatControl current()
    {
        FloatControl state;
        asm volatile("fnstcw %0" : "=m"(state.x87));
        asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
        return state;
    }

    // Makes it the calling thread's state; the sticky status flags start
    // clear.
    void apply() const
    {
        asm volatile("fldcw %0" : : "m"(x87));
        const unsigned control = mxcsr & ~0x3Fu;
        asm volatile("ldmxcsr %0" : : "m"(control));
    }
};
