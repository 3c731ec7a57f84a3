import QtQuick

// The navigator's view: the pages of the route stack, the last one on top.
// Only the top page is shown, with the one below it when the top one asks
// for that (a route that is not opaque). Pages come in and go out with short
// animations; while one runs, the pages take no taps.
//
// A small view of its own rather than the controls library's stack: that
// library's style and types cost the app about 4.6 MiB and 15 ms of its first
// frame, for a stack that only needs to push, pop and start over.
FocusScope {
    id: stack

    // Fade routes: opacity only, over this time; 0 slides and fades.
    property int fadeMs: 0
    readonly property int depth: _entries.length
    readonly property Item currentItem: _entries.length > 0 ? _entries[_entries.length - 1] : null
    readonly property bool busy: _animation.running
    readonly property bool mirrored: LayoutMirroring.enabled

    // The pages, bottom first.
    property var _entries: []
    // What a running animation leaves behind when it ends or is cut short.
    property var _settle: null

    // Pushes the page at url with the initial properties; the page below
    // stays shown under it when showBelow is set. Without animate the page
    // is simply there (the first page of a run).
    function push(url, properties, animate, showBelow) {
        finishAnimation()
        const item = _create(url, properties)
        if (!item)
            return null
        const below = currentItem
        _entries = _entries.concat([item])
        if (!below || !animate)
            return _show(item, below, showBelow)
        const fade = fadeMs > 0
        _run(item, { opacity: [0, 1, fade ? fadeMs : 250], x: [fade ? 0 : width * 0.25, 0, fade ? 0 : 250] },
             below, { opacity: [1, fade ? 1 : 0.6, fade ? fadeMs : 250] },
             function() { below.visible = showBelow })
        return item
    }

    // Takes the top page off (never the last one) and destroys it once it
    // has faded out.
    function pop(animate) {
        finishAnimation()
        if (_entries.length < 2)
            return
        const gone = currentItem
        _entries = _entries.slice(0, _entries.length - 1)
        const item = _entries[_entries.length - 1]
        item.visible = true
        if (!animate) {
            item.opacity = 1
            gone.destroy()
            return
        }
        const fade = fadeMs > 0
        _run(item, { opacity: [fade ? 1 : 0.6, 1, fade ? fadeMs : 250] },
             gone, { opacity: [1, 0, fade ? fadeMs : 250] },
             function() { gone.destroy() })
    }

    // Starts over with the page at url alone: it slides in as the old top
    // page slides out; the pages under that one go at once.
    function replaceAll(url, properties) {
        finishAnimation()
        const item = _create(url, properties)
        if (!item)
            return null
        const old = _entries
        _entries = [item]
        for (let i = 0; i < old.length - 1; ++i)
            old[i].destroy()
        const gone = old.length > 0 ? old[old.length - 1] : null
        if (!gone)
            return _show(item, null, false)
        gone.visible = true
        const side = mirrored ? -1 : 1
        _run(item, { x: [side * width, 0, 400] }, gone, { x: [0, -side * width, 400] },
             function() { gone.destroy() })
        return item
    }

    // Ends a running animation at once, with everything where it would have
    // ended.
    function finishAnimation() {
        if (_animation.running)
            _animation.stop()
        const settle = _settle
        _settle = null
        if (settle)
            settle()
    }

    function _create(url, properties) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("PageStack: cannot create " + url + ": " + component.errorString())
            return null
        }
        const item = component.createObject(stack, properties)
        if (!item) {
            console.warn("PageStack: cannot create " + url)
            return null
        }
        item.width = Qt.binding(function() { return stack.width })
        item.height = Qt.binding(function() { return stack.height })
        return item
    }

    function _show(item, below, showBelow) {
        item.x = 0
        item.opacity = 1
        item.visible = true
        if (below)
            below.visible = showBelow
        return item
    }

    // Animates the coming and the going page: each change is
    // property: [from, to, duration].
    function _run(comingItem, coming, goingItem, going, done) {
        const tracks = [[_comingOpacity, comingItem, "opacity", coming.opacity, 1],
                        [_comingX, comingItem, "x", coming.x, 0],
                        [_goingOpacity, goingItem, "opacity", going.opacity, goingItem.opacity],
                        [_goingX, goingItem, "x", going.x, goingItem.x]]
        for (const [animation, target, property, change, rest] of tracks) {
            animation.target = target
            animation.property = property
            animation.from = change ? change[0] : rest
            animation.to = change ? change[1] : rest
            animation.duration = change ? change[2] : 0
        }
        _settle = function() {
            comingItem.opacity = coming.opacity ? coming.opacity[1] : comingItem.opacity
            comingItem.x = coming.x ? coming.x[1] : comingItem.x
            goingItem.opacity = going.opacity ? going.opacity[1] : goingItem.opacity
            goingItem.x = going.x ? going.x[1] : goingItem.x
            done()
        }
        _animation.start()
    }

    ParallelAnimation {
        id: _animation
        // Fades run evenly; slides slow down as they arrive.
        NumberAnimation { id: _comingOpacity }
        NumberAnimation { id: _comingX; easing.type: Easing.OutCubic }
        NumberAnimation { id: _goingOpacity }
        NumberAnimation { id: _goingX; easing.type: Easing.OutCubic }
        onFinished: stack.finishAnimation()
    }

    // Taps during an animation land on nothing.
    MouseArea {
        anchors.fill: parent
        z: 1
        visible: stack.busy
        preventStealing: true
    }
}
