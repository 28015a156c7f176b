#pragma once

#include <QList>

// A network of the test process's own, where the link to given ports can be
// cut as a pulled cable cuts it: packets vanish, nobody answers, no reset.
// The constructor moves the calling thread, and every process and thread
// it starts from then on, into a new network namespace with only a loopback
// device; servers started afterwards listen in it, the machine's network is
// never touched. There is no way back: the namespace goes with the process.
class CutLink {
public:
    // Throws Exception when the namespace or its firewall table cannot be
    // made (it needs root).
    CutLink();
    CutLink(const CutLink&) = delete;
    CutLink& operator=(const CutLink&) = delete;

    // Drops every packet to and from these TCP ports on 127.0.0.1.
    void cut(const QList<int>& ports);
    // Lets all packets through again.
    void mend();

private:
    static void nft(const QString& commands);
};
